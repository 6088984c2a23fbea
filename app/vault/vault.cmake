# The settings vault module libconfig_secure.so. Its table of enciphered
# values is deployment data, compiled in from the JSON file TOVI_VAULT_TABLE.

set(TOVI_VAULT_DEV_TABLE ${CMAKE_CURRENT_LIST_DIR}/dev/vault_table.dev.json)
set(TOVI_VAULT_TABLE ${TOVI_VAULT_DEV_TABLE} CACHE FILEPATH
    "JSON object of setting name -> Fernet token or plain text compiled into the vault (empty: none)")

# The development table points at the local stand-ins on port base 18000; for
# stand-ins started on another base (TOVI_STANDIN_PORT_BASE) the build writes
# the same settings for that base into the build folder and compiles those in.
set(TOVI_DEV_PORT_BASE 18000 CACHE STRING "port base of the stand-ins the development table points at")
set(_dev_settings ${CMAKE_CURRENT_LIST_DIR}/dev/settings.dev.json)
get_filename_component(_vault_table_chosen "${TOVI_VAULT_TABLE}" REALPATH)
get_filename_component(_vault_dev_chosen ${TOVI_VAULT_DEV_TABLE} REALPATH)
set(_table_used ${TOVI_VAULT_TABLE})
if(TOVI_VAULT_TABLE AND _vault_table_chosen STREQUAL _vault_dev_chosen AND NOT TOVI_DEV_PORT_BASE STREQUAL "18000")
  set(_vault_dev_out ${CMAKE_BINARY_DIR}/dev_vault)
  file(MAKE_DIRECTORY ${_vault_dev_out})
  execute_process(
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/make_dev_vault.py --port-base ${TOVI_DEV_PORT_BASE}
            --out ${_vault_dev_out}/vault_table.json --settings-out ${_vault_dev_out}/settings.json
    RESULT_VARIABLE _vault_dev_status OUTPUT_QUIET)
  if(NOT _vault_dev_status EQUAL 0)
    message(FATAL_ERROR "scripts/make_dev_vault.py could not write the development table for port base "
                        "${TOVI_DEV_PORT_BASE}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_dev_settings}
    ${CMAKE_SOURCE_DIR}/scripts/make_dev_vault.py ${CMAKE_SOURCE_DIR}/standins/py/ports.py)
  set(_table_used ${_vault_dev_out}/vault_table.json)
  set(_dev_settings ${_vault_dev_out}/settings.json)
endif()
# The table compiled in and the plain development settings it holds, for the vault's tests.
set(TOVI_VAULT_TABLE_USED ${_table_used} CACHE INTERNAL "")
set(TOVI_DEV_SETTINGS ${_dev_settings} CACHE INTERNAL "")

set(TOVI_VAULT_TABLE_PRESENT false)
set(TOVI_VAULT_TABLE_BYTES 0)
set(TOVI_VAULT_TABLE_SIZE 0)
set(TOVI_VAULT_TABLE_NAME "no table")
if(TOVI_VAULT_TABLE_USED AND EXISTS ${TOVI_VAULT_TABLE_USED})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOVI_VAULT_TABLE_USED})
  file(READ ${TOVI_VAULT_TABLE_USED} _vault_text)
  string(JSON _vault_type ERROR_VARIABLE _vault_error TYPE "${_vault_text}")
  if(_vault_error OR NOT _vault_type STREQUAL "OBJECT")
    message(FATAL_ERROR "TOVI_VAULT_TABLE ${TOVI_VAULT_TABLE} is not a JSON object")
  endif()
  string(JSON _vault_count LENGTH "${_vault_text}")
  if(_vault_count GREATER 0)
    math(EXPR _vault_last "${_vault_count} - 1")
    foreach(_i RANGE ${_vault_last})
      string(JSON _vault_name MEMBER "${_vault_text}" ${_i})
      string(JSON _vault_value_type TYPE "${_vault_text}" ${_vault_name})
      if(NOT _vault_value_type STREQUAL "STRING")
        message(FATAL_ERROR "TOVI_VAULT_TABLE: value of ${_vault_name} is not text")
      endif()
    endforeach()
  endif()
  file(READ ${TOVI_VAULT_TABLE_USED} _vault_hex HEX)
  string(LENGTH "${_vault_hex}" _vault_hex_length)
  math(EXPR TOVI_VAULT_TABLE_SIZE "${_vault_hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," TOVI_VAULT_TABLE_BYTES "${_vault_hex}")
  set(TOVI_VAULT_TABLE_PRESENT true)
  get_filename_component(TOVI_VAULT_TABLE_NAME ${TOVI_VAULT_TABLE_USED} NAME)
else()
  message(WARNING "No vault table (TOVI_VAULT_TABLE='${TOVI_VAULT_TABLE}'): every setting will be empty")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vault_table.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/vault_table.cpp @ONLY)

add_library(config_secure SHARED ${TOVI_VAULT_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/vault_table.cpp)
target_include_directories(config_secure PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(config_secure
  PUBLIC tovilog nlohmann_json::nlohmann_json
  PRIVATE tovienv OpenSSL::Crypto ICU::uc ${CMAKE_DL_LIBS})

# The development table comes with its development pass phrase beside the
# module; a deployment supplies its own (see docs/deployment.md).
get_filename_component(_vault_table_real "${TOVI_VAULT_TABLE}" REALPATH)
get_filename_component(_vault_dev_real ${TOVI_VAULT_DEV_TABLE} REALPATH)
if(TOVI_VAULT_TABLE AND _vault_table_real STREQUAL _vault_dev_real)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/dev/passphrase.dev.txt ${TOVI_OUT_DIR}/vault.key COPYONLY)
elseif(EXISTS ${TOVI_OUT_DIR}/vault.key)
  file(READ ${TOVI_OUT_DIR}/vault.key _vault_key_now)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/dev/passphrase.dev.txt _vault_key_dev)
  if(_vault_key_now STREQUAL _vault_key_dev)
    file(REMOVE ${TOVI_OUT_DIR}/vault.key)
  endif()
endif()
