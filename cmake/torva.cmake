# The project's target helpers: every tool and every fuzzer is declared with one of these, so
# that what they all need (the headless backend, the output folder, the static Windows runtime,
# the fuzzer's instrumentation) is said once.

# torva_add_tool(NAME SOURCES... [LIBS libraries...]): a program of the tools, built into the
# build folder's top. The headless backend's objects come first on the link line, then the
# libraries, then the engine core.
function(torva_add_tool name)
  cmake_parse_arguments(PARSE_ARGV 1 TOOL "" "" "LIBS")
  add_executable(${name} ${TOOL_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE torva_headless ${TOOL_LIBS} torva_tools_common)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()

# torva_add_fuzzer(NAME [LIBS libraries...]): the libFuzzer program tests/fuzz/NAME.cpp, with
# AddressSanitizer and UndefinedBehaviorSanitizer, run by scripts/run-fuzz with its seeds in
# tests/fuzz/seeds/NAME/.
function(torva_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "" "LIBS")
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cpp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE torva_headless ${FUZZ_LIBS} torva_core)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(fuzzers ${name})
endfunction()
