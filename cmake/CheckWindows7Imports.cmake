# Fails unless EXECUTABLE is a console program that loads on Windows 7: it may
# import only from system libraries, and nothing that Windows 7 lacks (such
# entry points are bound at run time by name instead).
# Usage: cmake -DOBJDUMP=<objdump> -DEXECUTABLE=<file.exe> -P CheckWindows7Imports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${EXECUTABLE}"
                OUTPUT_VARIABLE _headers RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXECUTABLE}")
endif()

set(_system_libraries
  kernel32.dll msvcrt.dll shell32.dll ole32.dll oleaut32.dll advapi32.dll user32.dll ntdll.dll)
# Entry points newer than Windows 7 that the C++ runtime or the launcher
# could plausibly reach.
set(_newer_than_windows_7
  "^GetTempPath2W$" "^GetCurrentPackage" "^GetPackage" "^Ro[A-Z]" "^Windows[A-Z]"
  "^GetSystemTimePreciseAsFileTime$" "^CreateFile2$" "^CopyFile2$" "^WaitOnAddress$"
  "^WakeByAddress" "^SetThreadDescription$" "^GetThreadDescription$"
  "^InitializeSynchronizationBarrier$" "^EnterSynchronizationBarrier$"
  "^GetOverlappedResultEx$" "^PrefetchVirtualMemory$" "^VirtualAlloc2$" "^MapViewOfFile3$"
  "^SetProcessMitigationPolicy$" "^GetProcessMitigationPolicy$")

set(_problems "")
if(NOT _headers MATCHES "Subsystem[ \t]+0*3[ \t]")
  list(APPEND _problems "not a console-subsystem program")
endif()
# The loader refuses a program that asks for a newer subsystem version.
if(_headers MATCHES "MajorSubsystemVersion[ \t]+([0-9]+)\nMinorSubsystemVersion[ \t]+([0-9]+)")
  math(EXPR _version "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
  if(_version GREATER 601)
    list(APPEND _problems "subsystem version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  endif()
else()
  list(APPEND _problems "no subsystem version found")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" _libraries "${_headers}")
foreach(_line IN LISTS _libraries)
  string(REPLACE "DLL Name: " "" _library "${_line}")
  string(STRIP "${_library}" _library)
  string(TOLOWER "${_library}" _lower)
  if(NOT _lower IN_LIST _system_libraries)
    list(APPEND _problems "imports from ${_library}")
  endif()
endforeach()
# Import lines: "<tab><vma><tab>  <hint>  <name>".
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_@]*" _imports "${_headers}")
foreach(_line IN LISTS _imports)
  string(REGEX REPLACE ".* ([A-Za-z_][A-Za-z0-9_@]*)$" "\\1" _function "${_line}")
  foreach(_pattern IN LISTS _newer_than_windows_7)
    if(_function MATCHES "${_pattern}")
      list(APPEND _problems "imports ${_function}")
    endif()
  endforeach()
endforeach()
list(LENGTH _imports _count)
if(_count EQUAL 0)
  list(APPEND _problems "no imports found: the objdump output was not understood")
endif()

if(_problems)
  list(JOIN _problems "; " _text)
  message(FATAL_ERROR "${EXECUTABLE} would not load on Windows 7: ${_text}")
endif()
message(STATUS "${EXECUTABLE}: console program, ${_count} imports, all present on Windows 7")
