# The settings vault module libconfig_secure.so. Its table of enciphered
# values is deployment data, compiled in from the JSON file TOVI_VAULT_TABLE.

set(TOVI_VAULT_DEV_TABLE ${CMAKE_CURRENT_LIST_DIR}/dev/vault_table.dev.json)
set(TOVI_VAULT_TABLE ${TOVI_VAULT_DEV_TABLE} CACHE FILEPATH
    "JSON object of setting name -> Fernet token or plain text compiled into the vault (empty: none)")

set(TOVI_VAULT_TABLE_PRESENT false)
set(TOVI_VAULT_TABLE_BYTES 0)
set(TOVI_VAULT_TABLE_SIZE 0)
set(TOVI_VAULT_TABLE_NAME "no table")
if(TOVI_VAULT_TABLE AND EXISTS ${TOVI_VAULT_TABLE})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOVI_VAULT_TABLE})
  file(READ ${TOVI_VAULT_TABLE} _vault_text)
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
  file(READ ${TOVI_VAULT_TABLE} _vault_hex HEX)
  string(LENGTH "${_vault_hex}" _vault_hex_length)
  math(EXPR TOVI_VAULT_TABLE_SIZE "${_vault_hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," TOVI_VAULT_TABLE_BYTES "${_vault_hex}")
  set(TOVI_VAULT_TABLE_PRESENT true)
  get_filename_component(TOVI_VAULT_TABLE_NAME ${TOVI_VAULT_TABLE} NAME)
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
