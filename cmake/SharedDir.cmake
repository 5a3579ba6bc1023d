# VELLINOR_SHARED_DIR: the shared/ folder as scripts/shared-dir finds it
# (empty when there is none, and the corpus tests then skip).
execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/shared-dir"
                OUTPUT_VARIABLE VELLINOR_SHARED_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE vellinor_shared_missing)
if(vellinor_shared_missing)
  set(VELLINOR_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared")
endif()
