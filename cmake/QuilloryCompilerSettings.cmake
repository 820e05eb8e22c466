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

# Headers nearly every file includes, compiled once for the whole build: Qt's,
# QCoro's and the JSON library's templates dominate its time. The project's
# code reuses one precompiled header (quillory_code_pch) and the tests another
# (quillory_test_pch, with GoogleTest's), so each is compiled once rather than
# once per target. GCC takes a precompiled header only when it was compiled
# with the same options (-Winvalid-pch and -Werror make a mismatch a build
# error); every target is configured alike for that. A header forced in with
# -include instead would come before the precompiled one and keep GCC from
# using it.
set(QUILLORY_PRECOMPILED_HEADERS
  <QByteArray> <QList> <QObject> <QPointer> <QString> <QStringList>
  <qcoro/qcorotask.h> <nlohmann/json.hpp>
  <functional> <map> <memory> <optional> <vector>)

function(quillory_add_code_pch)
  add_library(quillory_code_pch OBJECT "${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp")
  target_link_libraries(quillory_code_pch PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  set_target_properties(quillory_code_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
  quillory_configure_target(quillory_code_pch)
  target_precompile_headers(quillory_code_pch PRIVATE ${QUILLORY_PRECOMPILED_HEADERS})
endfunction()

function(quillory_precompile_headers target)
  target_precompile_headers(${target} REUSE_FROM quillory_code_pch)
endfunction()
