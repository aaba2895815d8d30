# Compares the options that "PROGRAM --help" lists with those that the manual page PAGE
# describes in its OPTIONS section: the same names, each with the same argument names
# ("--to ADDRESS"). The help's positional arguments must appear in the page's SYNOPSIS.

cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help exited with ${rc}")
endif()
file(READ "${PAGE}" page)
# CMake lists split at ";" and treat "[" "]" specially; neither matters to option names.
foreach(text help page)
  string(REPLACE ";" "," ${text} "${${text}}")
  string(REPLACE "[" "(" ${text} "${${text}}")
  string(REPLACE "]" ")" ${text} "${${text}}")
endforeach()

# Text between the line HEADING and the next line that matches NEXT (or the end).
function(section text heading next out)
  string(FIND "${text}" "${heading}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "no \"${heading}\" in:\n${text}")
  endif()
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(LENGTH "${heading}" skip)
  string(SUBSTRING "${rest}" ${skip} -1 rest)
  if(rest MATCHES "${next}")
    string(FIND "${rest}" "${CMAKE_MATCH_0}" end)
    string(SUBSTRING "${rest}" 0 ${end} rest)
  endif()
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

# "-h,--help" and "--choice NAME ADDRESS" become "-h;--help" and "--choice NAME ADDRESS".
function(split_names spelling out)
  string(REGEX REPLACE "[ \t]+" " " spelling "${spelling}")
  string(REGEX REPLACE " ?, ?" "," spelling "${spelling}")
  string(STRIP "${spelling}" spelling)
  string(REPLACE "," ";" names "${spelling}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The help: one option a line, "  -h,--help   Print...", "  --choice NAME ADDRESS ... A ...",
# "  --smtp HOST[:PORT]  Send..." (its brackets read as parentheses here).
# The description starts after two spaces; " ..." marks a repeatable argument list.
section("${help}" "\nOptions:\n" "\n[^ \n][^\n]*:\n" help_options)
string(REGEX MATCHALL "\n  -[^\n]*" lines "\n${help_options}")
if(NOT lines)
  message(FATAL_ERROR "no option lines in --help:\n${help}")
endif()
set(help_names)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^\n  (-[-A-Za-z0-9,]+( [A-Z][A-Z_:()]*)*)( \\.\\.\\.|  |$)")
    message(FATAL_ERROR "cannot read the option line of --help:${line}")
  endif()
  split_names("${CMAKE_MATCH_1}" names)
  list(APPEND help_names ${names})
endforeach()

# The page: each option is the tag line after ".TP", written with font macros and escapes:
# .BR \-h ", " \-\-help    .BI \-\-to " ADDRESS"
section("${page}" "\n.SH OPTIONS\n" "\n\\.SH " page_options)
string(REGEX MATCHALL "\n\\.TP\n[^\n]+" tags "\n${page_options}")
set(page_names)
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "^\n\\.TP\n" "" tag "${tag}")
  string(REGEX REPLACE "^\\.(B|I|BI|IB|BR|RB|IR|RI) " "" tag "${tag}")
  string(REGEX REPLACE "\\\\f[BIRP]" "" tag "${tag}")
  string(REPLACE "\\-" "-" tag "${tag}")
  string(REPLACE "\"" "" tag "${tag}")
  split_names("${tag}" names)
  list(APPEND page_names ${names})
endforeach()

foreach(list help_names page_names)
  if(NOT ${list})
    message(FATAL_ERROR "no options found (${list})")
  endif()
  list(SORT ${list})
endforeach()
if(NOT "--help" IN_LIST help_names)
  message(FATAL_ERROR "--help was not read from the help text: ${help_names}")
endif()
set(only_help ${help_names})
list(REMOVE_ITEM only_help ${page_names})
set(only_page ${page_names})
list(REMOVE_ITEM only_page ${help_names})
if(only_help OR only_page)
  message(FATAL_ERROR "--help and ${PAGE} describe different options.\n"
                      "  only in --help:    ${only_help}\n"
                      "  only in man page:  ${only_page}")
endif()

section("${help}" "\nPositionals:\n" "\n[^ \n][^\n]*:\n" help_positionals)
string(REGEX MATCHALL "(^|\n)  [A-Z][A-Z_]*" positionals "${help_positionals}")
section("${page}" "\n.SH SYNOPSIS\n" "\n\\.SH " synopsis)
foreach(positional IN LISTS positionals)
  string(STRIP "${positional}" positional)
  if(NOT synopsis MATCHES "(^|[ \n])${positional}([ \n]|$)")
    message(FATAL_ERROR "the argument ${positional} of --help is not in the SYNOPSIS of ${PAGE}")
  endif()
endforeach()
message(STATUS "Both describe: ${help_names}; arguments: ${positionals}")
