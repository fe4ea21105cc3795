# Run by cpack once the package's files are staged: what Debian wants beside them. The manual
# page compressed, and in the package's documentation folder the changelog of a native
# package (one entry, this build's, from the package's own version and maintainer, so that a
# setting given to cpack holds there too) and the copyright file. gzip -9n: the best
# compression, and no name or time in the header, so the same input gives the same bytes.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(docs ${root}/share/doc/${CPACK_PACKAGE_NAME})
find_program(GZIP gzip REQUIRED)

execute_process(COMMAND ${GZIP} -9nf ${root}/share/man/man1/zrv.1 COMMAND_ERROR_IS_FATAL ANY)

file(MAKE_DIRECTORY ${docs})
file(WRITE ${docs}/changelog
     "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Built from the zrv sources (build ${CPACK_ZRV_BUILD_VERSION}).\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_ZRV_CHANGELOG_DATE}\n")
execute_process(COMMAND ${GZIP} -9nf ${docs}/changelog COMMAND_ERROR_IS_FATAL ANY)

file(COPY ${CPACK_ZRV_COPYRIGHT} DESTINATION ${docs})
