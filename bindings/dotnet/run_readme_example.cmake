# Takes the C# example out of README.md as a reader would copy it, compiles it against Kvx7.dll
# and runs it against a virtual controller as the C examples are run; fails unless it prints
# what the example says.
# -DREADME= -DMCS= -DDIR= (the folder with Kvx7.dll and the libraries)
file(READ ${README} text)
string(FIND "${text}" "```csharp\n" start)
if(start LESS 0)
  message(FATAL_ERROR "README.md has no C# example")
endif()
math(EXPR start "${start} + 10")
string(SUBSTRING "${text}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} example)
file(WRITE ${DIR}/ReadmeExample.cs "${example}")
execute_process(COMMAND ${MCS} -nologo -warnaserror+ -r:${DIR}/Kvx7.dll -out:${DIR}/ReadmeExample.exe ${DIR}/ReadmeExample.cs
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the example does not compile:\n${out}")
endif()
set(PROGRAM ${DIR}/ReadmeExample.exe)
set(EMULATOR mono)
set(EXPECT "^OUT1 span [0-9]+(\\.[0-9]+)?\nOUT1 [-+]?[0-9]+\\.[0-9][0-9][0-9][0-9][0-9][0-9] go (True|False)\nfetched 500 points\n$")
include(${CMAKE_CURRENT_LIST_DIR}/../../tests/run_example.cmake)
