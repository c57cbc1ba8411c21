# What `cmake --install` lays out, under the usual directories:
#   lib/libKVX7_DLL64.so.2.30.2.2 (SONAME .so.2, link name .so)    bin/KVX7_DLL64.dll, lib/*.lib, *.dll.a, *.def
#   lib/kvx7/libftd2xx.so  our driver, found by the library alone   virtual/ftd2xx.dll (Windows)
#   include/KVX7_DLL64.h, include/kvx7/*.hpp                        bin/kvx7ctl, bin/kvx7-sim
#   lib/cmake/KVX7/ (find_package), lib/pkgconfig/kvx7.pc           share/doc/kvx7/ (docs, examples; docs/ on Windows)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Our driver goes where only our library looks for it by default, so that it never shadows
# another D2XX driver library installed on the system; the library finds it through its
# RUNPATH, relative to itself. LD_LIBRARY_PATH, searched before a RUNPATH, points the library
# at another driver library instead.
set(KVX7_DRIVER_DIR ${CMAKE_INSTALL_LIBDIR}/kvx7)
if(WIN32)
  set(KVX7_DOC_DIR docs)  # the zip's own folders: docs/, docs/examples/
else()
  set(KVX7_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvx7)
endif()

if(WIN32)
  install(TARGETS KVX7_DLL64 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/src/KVX7_DLL64.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  # An import library for Microsoft's linker, made from the module-definition file.
  find_program(KVX7_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(KVX7_DLLTOOL)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/KVX7_DLL64.lib
      COMMAND ${KVX7_DLLTOOL} -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/src/KVX7_DLL64.def -D KVX7_DLL64.dll
              -l ${CMAKE_BINARY_DIR}/KVX7_DLL64.lib
      DEPENDS ${PROJECT_SOURCE_DIR}/src/KVX7_DLL64.def
      COMMENT "Import library KVX7_DLL64.lib for Microsoft's linker")
    add_custom_target(kvx7_msvc_import_library ALL DEPENDS ${CMAKE_BINARY_DIR}/KVX7_DLL64.lib)
    install(FILES ${CMAKE_BINARY_DIR}/KVX7_DLL64.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  # Our ftd2xx.dll serves virtual controllers only: a folder of its own, so that nobody
  # replaces the real driver by mistake.
  install(FILES $<TARGET_FILE:ftd2xx> DESTINATION virtual)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/virtual-README.txt DESTINATION virtual RENAME README.txt)
else()
  set_target_properties(KVX7_DLL64 PROPERTIES INSTALL_RPATH "\$ORIGIN/kvx7")
  install(TARGETS KVX7_DLL64 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS ftd2xx LIBRARY DESTINATION ${KVX7_DRIVER_DIR})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kvx7.pc.in ${CMAKE_BINARY_DIR}/kvx7.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/kvx7.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# The tools, where they are built; they find the library relative to themselves.
set(KVX7_INSTALLED_TOOLS kvx7ctl kvx7-sim)
foreach(tool IN LISTS KVX7_INSTALLED_TOOLS)
  if(TARGET ${tool})
    if(NOT WIN32)
      file(RELATIVE_PATH KVX7_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "\$ORIGIN/${KVX7_BIN_TO_LIB}")
    endif()
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/include/KVX7_DLL64.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kvx7 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KVX7Config.cmake.in ${CMAKE_BINARY_DIR}/KVX7Config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KVX7
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KVX7ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KVX7Config.cmake ${CMAKE_BINARY_DIR}/KVX7ConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KVX7)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/reference.md ${PROJECT_SOURCE_DIR}/docs/catalogue.json
  DESTINATION ${KVX7_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cli/README.md DESTINATION ${KVX7_DOC_DIR} RENAME kvx7ctl.md)
install(FILES ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/c_host.c
  ${PROJECT_SOURCE_DIR}/examples/cpp_host.cpp ${PROJECT_SOURCE_DIR}/examples/c_dynamic_host.c
  DESTINATION ${KVX7_DOC_DIR}/examples)

# Every target whose files the rules above install, so that a tree made only to be installed
# builds just those (scripts/package: cmake --build TREE --target kvx7_installed).
add_custom_target(kvx7_installed)
foreach(target KVX7_DLL64 ftd2xx kvx7_msvc_import_library kvx7ctl_man_page ${KVX7_INSTALLED_TOOLS})
  if(TARGET ${target})
    add_dependencies(kvx7_installed ${target})
  endif()
endforeach()
