# Signs one Windows program or installer in place (Authenticode, SHA-256, osslsigncode):
#   cmake -DFILE=<exe> -DCERTIFICATE=<pkcs12 file> [-DPASSWORD_FILE=<file>] [-DTIMESTAMP_URL=<url>]
#         -P sign_windows.cmake
# The signed file takes the name only once it is complete; a failure leaves the file unsigned
# and fails the build.
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "osslsigncode is needed to sign ${FILE} (apt-get install osslsigncode)")
endif()
set(arguments sign -pkcs12 "${CERTIFICATE}" -h sha256 -n "Tolvane CAN")
if(PASSWORD_FILE)
  list(APPEND arguments -readpass "${PASSWORD_FILE}")  # never on the command line
endif()
if(TIMESTAMP_URL)
  list(APPEND arguments -ts "${TIMESTAMP_URL}")
endif()
execute_process(COMMAND "${OSSLSIGNCODE}" ${arguments} -in "${FILE}" -out "${FILE}.signing"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${FILE}.signing")
  message(FATAL_ERROR "Cannot sign ${FILE}:\n${output}")
endif()
file(RENAME "${FILE}.signing" "${FILE}")
