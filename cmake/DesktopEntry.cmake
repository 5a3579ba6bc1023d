# Writes the desktop entry from its template: the MIME types are those of every
# format the built program reads, as the codec registry lists them.
#   cmake -DCLI=vellinor-cli -DIN=template -DOUT=entry -P DesktopEntry.cmake
execute_process(COMMAND ${CLI} formats --mime-types OUTPUT_VARIABLE VELLINOR_MIME_TYPES
                RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR VELLINOR_MIME_TYPES STREQUAL "")
  message(FATAL_ERROR "vellinor-cli formats --mime-types failed")
endif()
configure_file(${IN} ${OUT} @ONLY)
