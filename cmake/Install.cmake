include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)

install(TARGETS kiv Zub Quorv Orvane EXPORT Orvane)
install(DIRECTORY orvane TYPE INCLUDE FILES_MATCHING PATTERN "*.h" PATTERN registry EXCLUDE)
install(EXPORT Orvane NAMESPACE Orvane:: FILE OrvaneConfig.cmake DESTINATION ${package_dir})

write_basic_package_version_file(OrvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake DESTINATION ${package_dir})

# The paths in the pkg-config file are relative to the file, so any --prefix works.
file(RELATIVE_PATH pc_to_include
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/orvane.pc.in orvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
