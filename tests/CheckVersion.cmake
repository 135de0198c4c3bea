# The test "version": debian/changelog's newest entry gives VERSION's version and date.
#   cmake -D SOURCE_DIR=... -P CheckVersion.cmake
include(${SOURCE_DIR}/cmake/Version.cmake)
zarimbo_compare_versions(${SOURCE_DIR}/VERSION ${SOURCE_DIR}/debian/changelog differs)
if(differs)
    message(FATAL_ERROR "${differs}")
endif()
message(STATUS "debian/changelog and VERSION agree")
