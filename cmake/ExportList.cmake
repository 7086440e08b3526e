# Writes the dynamic list of the symbols a loadable module leaves undefined:
#   cmake -DNM=<nm> -DMODULE=<module> -DOUTPUT=<list> -P ExportList.cmake
# A program linked with it exports what the module takes from it and
# nothing else: every symbol it exports slows down every lookup at start.
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list the undefined symbols of ${MODULE}")
endif()
string(REGEX MATCHALL "U [^\n@]+" symbols "${symbols}")
set(list "{\n")
foreach(symbol IN LISTS symbols)
  string(SUBSTRING "${symbol}" 2 -1 symbol)
  string(APPEND list "  \"${symbol}\";\n")
endforeach()
string(APPEND list "};\n")
# Rewritten only when it changes, so that the program is not linked again for nothing.
file(WRITE ${OUTPUT}.new "${list}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
