# The two inference engines, built by scripts/engines from pinned sources into a
# cache outside the clone:
#   QUILLORY_WHISPER_PREFIX  whisper.cpp's static libraries and headers, whisper-cli
#   QUILLORY_LLAMA_PREFIX    llama-server and the gguf Python package
set(QUILLORY_WHISPER_PREFIX "" CACHE PATH "Install prefix of the pinned whisper.cpp build")
set(QUILLORY_LLAMA_PREFIX "" CACHE PATH "Install prefix of the pinned llama.cpp server build")

# A configure without the prefixes (a preset run by hand) asks scripts/engines
# for them, as scripts/build does: the first run builds the engines, later ones
# answer at once.
if(NOT QUILLORY_WHISPER_PREFIX OR NOT QUILLORY_LLAMA_PREFIX)
  message(STATUS "Finding the inference engines with scripts/engines (the first time builds them)")
  execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/engines" all
                  OUTPUT_VARIABLE quillory_engines RESULT_VARIABLE quillory_engines_status)
  if(NOT quillory_engines_status EQUAL 0)
    message(FATAL_ERROR "scripts/engines failed (${quillory_engines_status})")
  endif()
  string(REGEX MATCH "WHISPER_PREFIX=([^\n]*)" quillory_match "${quillory_engines}")
  set(QUILLORY_WHISPER_PREFIX "${CMAKE_MATCH_1}" CACHE PATH "Install prefix of the pinned whisper.cpp build" FORCE)
  string(REGEX MATCH "LLAMA_PREFIX=([^\n]*)" quillory_match "${quillory_engines}")
  set(QUILLORY_LLAMA_PREFIX "${CMAKE_MATCH_1}" CACHE PATH "Install prefix of the pinned llama.cpp server build" FORCE)
endif()

foreach(required IN ITEMS
    "${QUILLORY_WHISPER_PREFIX}/include/whisper.h"
    "${QUILLORY_WHISPER_PREFIX}/lib/libwhisper.a"
    "${QUILLORY_WHISPER_PREFIX}/lib/libparakeet.a"
    "${QUILLORY_LLAMA_PREFIX}/bin/llama-server")
  if(NOT EXISTS "${required}")
    message(FATAL_ERROR "Missing ${required}: build the engines with scripts/engines and pass "
                        "QUILLORY_WHISPER_PREFIX and QUILLORY_LLAMA_PREFIX (scripts/build does both).")
  endif()
endforeach()

find_package(Threads REQUIRED)
add_library(whisper_engine INTERFACE)
target_include_directories(whisper_engine SYSTEM INTERFACE "${QUILLORY_WHISPER_PREFIX}/include")
target_link_libraries(whisper_engine INTERFACE
  "${QUILLORY_WHISPER_PREFIX}/lib/libwhisper.a"
  "${QUILLORY_WHISPER_PREFIX}/lib/libggml.a"
  "${QUILLORY_WHISPER_PREFIX}/lib/libggml-cpu.a"
  "${QUILLORY_WHISPER_PREFIX}/lib/libggml-base.a"
  Threads::Threads ${CMAKE_DL_LIBS})

set(QUILLORY_LLAMA_SERVER "${QUILLORY_LLAMA_PREFIX}/bin/llama-server")
set(QUILLORY_WHISPER_CLI "${QUILLORY_WHISPER_PREFIX}/bin/whisper-cli")
set(QUILLORY_GGUF_PY "${QUILLORY_LLAMA_PREFIX}/share/gguf-py")

# whisper.cpp's Parakeet library (parakeet.h), on the same ggml.
add_library(parakeet_engine INTERFACE)
target_include_directories(parakeet_engine SYSTEM INTERFACE "${QUILLORY_WHISPER_PREFIX}/include")
target_link_libraries(parakeet_engine INTERFACE
  "${QUILLORY_WHISPER_PREFIX}/lib/libparakeet.a"
  "${QUILLORY_WHISPER_PREFIX}/lib/libggml.a"
  "${QUILLORY_WHISPER_PREFIX}/lib/libggml-cpu.a"
  "${QUILLORY_WHISPER_PREFIX}/lib/libggml-base.a"
  Threads::Threads ${CMAKE_DL_LIBS})
set(QUILLORY_PARAKEET_CLI "${QUILLORY_WHISPER_PREFIX}/bin/parakeet-cli")
