# Warning and sanitizer settings for the project's own targets. The engines and
# other third-party code are built without them.

function(quillory_configure_target target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    # Designated initialisers name the changed fields of `copyWith`; the rest stay unset on purpose.
    -Wno-missing-field-initializers)
  if(QUILLORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)
  if(QUILLORY_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Headers nearly every file of a target includes, compiled once per target:
# Qt's, QCoro's and the JSON library's templates dominate the build's time.
# Extra headers (ARGN) join the list; a header forced in with -include instead
# would come before the precompiled one and keep GCC from using it.
function(quillory_precompile_headers target)
  target_precompile_headers(${target} PRIVATE
    <QByteArray> <QList> <QObject> <QPointer> <QString> <QStringList>
    <qcoro/qcorotask.h> <nlohmann/json.hpp>
    <functional> <map> <memory> <optional> <vector>
    ${ARGN})
endfunction()
