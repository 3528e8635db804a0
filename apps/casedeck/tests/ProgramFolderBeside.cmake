# Makes TO a program folder like FROM: a symbolic link for every file of FROM
# except the names in KEEP (separated by commas), which TO holds as its own.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" KEEP "${KEEP}")
file(GLOB entries RELATIVE ${FROM} ${FROM}/*)
foreach(entry ${entries})
    if(NOT entry IN_LIST KEEP AND NOT IS_DIRECTORY ${FROM}/${entry})
        file(CREATE_LINK ${FROM}/${entry} ${TO}/${entry} SYMBOLIC)
    endif()
endforeach()
