# Writes OUTPUT: the window description DFM with PICTURE merged into the
# Picture.Data of the object named OBJECT, as picture kind CLASS:
# the class name (length byte, name), the picture's size (4 bytes, little
# endian), the picture's bytes. The picture itself lives only in resources/.
foreach(var DFM PICTURE OBJECT CLASS OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "merge_picture.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${PICTURE}" picture HEX)
file(SIZE "${PICTURE}" size)
string(TOUPPER "${picture}" picture)

# Two hex digits for a byte's value.
function(hex_byte value out)
  math(EXPR byte "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${byte}" 2 -1 byte)
  string(LENGTH "${byte}" n)
  if(n EQUAL 1)
    set(byte "0${byte}")
  endif()
  set(${out} "${byte}" PARENT_SCOPE)
endfunction()

string(LENGTH "${CLASS}" class_length)
hex_byte(${class_length} header)
string(HEX "${CLASS}" class_hex)
string(APPEND header "${class_hex}")
foreach(shift 0 8 16 24)
  hex_byte("(${size} >> ${shift}) & 255" byte)
  string(APPEND header "${byte}")
endforeach()
string(TOUPPER "${header}${picture}" data)

file(READ "${DFM}" text)
string(REGEX MATCH "\n( *)object ${OBJECT}: [A-Za-z0-9_]+\r?\n" found "${text}")
if(NOT found)
  message(FATAL_ERROR "${DFM} has no object ${OBJECT}")
endif()
set(indent "${CMAKE_MATCH_1}    ")

# 32 bytes a line, as the designer writes binary properties.
string(LENGTH "${data}" length)
set(block "")
set(offset 0)
while(offset LESS length)
  string(SUBSTRING "${data}" ${offset} 64 chunk)
  string(APPEND block "\n${indent}${chunk}")
  math(EXPR offset "${offset} + 64")
endwhile()

string(FIND "${text}" "${found}" at)
string(LENGTH "${found}" found_length)
math(EXPR after "${at} + ${found_length}")
string(SUBSTRING "${text}" 0 ${after} head)
string(SUBSTRING "${text}" ${after} -1 tail)
string(SUBSTRING "${indent}" 2 -1 property_indent)
file(WRITE "${OUTPUT}" "${head}${property_indent}Picture.Data = {${block}}\n${tail}")
