# Puts the shipped forms into DEST: the *.tqf files of FORMS_DIR when there are
# any, otherwise a stand-in for each name in FORMS_DIR/names.txt.
#   cmake -DFORMS_DIR=... -DDEST=... -P StageForms.cmake
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
file(GLOB real_forms LIST_DIRECTORIES false "${FORMS_DIR}/*.tqf")
if(real_forms)
    file(COPY ${real_forms} DESTINATION "${DEST}")
    return()
endif()

file(STRINGS "${FORMS_DIR}/names.txt" names ENCODING UTF-8)
set(number 0)
foreach(name IN LISTS names)
    if(name MATCHES "^#" OR name STREQUAL "")
        continue()
    endif()
    math(EXPR number "${number} + 1")
    file(WRITE "${DEST}/${name}.tqf"
        "TQF STAND-IN FORM ${number}\n"
        "这是演示用的替代表格，不是 Tarvenzo 3.0 的真实表格文件。\n"
        "This is a placeholder for testing, not a real Tarvenzo 3.0 form.\n"
        "名称: ${name}\n")
endforeach()
