# Installation of libzrv: the shared and static libraries, include/zrv.h and its C++ wrapper
# zrv.hpp, a CMake package (find_package(zrv) gives zrv::zrv, and zrv::zrv_static) and the
# pkg-config file zrv.pc: the component "library", installed only when asked for by name
# (cmake --install build --component library), so that the program's own installation and
# its Debian package stay the program's. The Python module's build installs only the shared library, into its
# package (ZRV_PYTHON_PACKAGE_DIR), as libzrv.so.
include(CMakePackageConfigHelpers)

if(DEFINED ZRV_PYTHON_PACKAGE_DIR)
  install(FILES $<TARGET_FILE:zrv_shared> DESTINATION ${ZRV_PYTHON_PACKAGE_DIR} RENAME libzrv.so)
  return()
endif()

install(TARGETS zrv_shared zrv_static EXPORT zrvTargets COMPONENT library EXCLUDE_FROM_ALL
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/zrv.h include/zrv.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library EXCLUDE_FROM_ALL)

set(zrv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zrv)
install(EXPORT zrvTargets NAMESPACE zrv:: DESTINATION ${zrv_cmake_dir} COMPONENT library EXCLUDE_FROM_ALL)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zrvConfig.cmake.in ${CMAKE_BINARY_DIR}/zrvConfig.cmake
                              INSTALL_DESTINATION ${zrv_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zrvConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zrvConfig.cmake ${CMAKE_BINARY_DIR}/zrvConfigVersion.cmake
        DESTINATION ${zrv_cmake_dir} COMPONENT library EXCLUDE_FROM_ALL)

# The prefix as seen from the file itself, so that an installation under another prefix
# (cmake --install --prefix) finds its own headers and libraries.
file(RELATIVE_PATH zrv_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" zrv_pc_to_prefix "${zrv_pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zrv.pc.in ${CMAKE_BINARY_DIR}/zrv.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zrv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library EXCLUDE_FROM_ALL)
