# The request handling without the HTTP server (Service::handle and the controllers' workers),
# one list for kvx7-web (web/CMakeLists.txt) and the fuzz build (fuzz/CMakeLists.txt).
set(KVX7_WEB_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/backup_reading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers_backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers_measure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handlers_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_security.cpp
  ${CMAKE_CURRENT_LIST_DIR}/request_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/router.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker.cpp
)
