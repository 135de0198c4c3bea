# The version and its release date. They are typed once, in VERSION at the top of the tree
# ("1.0 2026-12-15"); the programs' --version, the manual pages and the AppStream metadata
# are made from them. debian/changelog's newest entry must give the same two, which the
# test "version" checks; a tree without debian/ (a release tarball, another distribution's
# package) builds from VERSION alone.

# VERSION's version and date, into the variables named.
function(zarimbo_read_version file version_var date_var)
    file(STRINGS ${file} lines LIMIT_COUNT 1)
    if(NOT lines MATCHES "^([0-9]+(\\.[0-9]+)*) ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
        message(FATAL_ERROR "${file} holds no \"VERSION YYYY-MM-DD\": ${lines}")
    endif()
    set(${version_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(${date_var} ${CMAKE_MATCH_3} PARENT_SCOPE)
endfunction()

# The upstream version and the date of a Debian changelog's newest entry, into the
# variables named.
function(zarimbo_read_changelog file version_var date_var)
    file(STRINGS ${file} changelog)
    list(GET changelog 0 head)
    if(NOT head MATCHES "^zarimbo \\(([0-9]+(\\.[0-9]+)*)[^)]*\\) ")
        message(FATAL_ERROR "${file} begins with no version: ${head}")
    endif()
    set(version ${CMAKE_MATCH_1})
    list(FILTER changelog INCLUDE REGEX "^ -- ")
    list(GET changelog 0 trailer)
    if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "${file}'s newest entry has no date: ${trailer}")
    endif()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
    if(month LESS 10)
        set(month 0${month})
    endif()
    set(${version_var} ${version} PARENT_SCOPE)
    set(${date_var} ${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Empty when the changelog gives VERSION's version and date, else what differs.
function(zarimbo_compare_versions version_file changelog_file result_var)
    zarimbo_read_version(${version_file} version date)
    zarimbo_read_changelog(${changelog_file} changelog_version changelog_date)
    set(result)
    if(NOT changelog_version STREQUAL version OR NOT changelog_date STREQUAL date)
        set(result "${changelog_file}'s newest entry is ${changelog_version} of ${changelog_date}, "
                   "${version_file} says ${version} of ${date}: give both the same")
    endif()
    set(${result_var} "${result}" PARENT_SCOPE)
endfunction()
