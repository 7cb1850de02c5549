# Makes DEST hold exactly the shipped forms: the *.tqf files (any case) of FORMS_DIR when
# there are any, otherwise a stand-in for each name in FORMS_DIR/names.txt.
# Runs at every build and compares contents, not dates: forms unpacked from a
# zip keep dates older than the last build, and a removed form leaves no newer
# file behind. A form that is already staged with the same bytes is not touched.
#   cmake -DFORMS_DIR=... -DDEST=... -P StageForms.cmake
file(MAKE_DIRECTORY "${DEST}")

# Whether a name is one Windows can hold as a file in one folder, and nothing
# more: none of \ / : * ? " < > | nor a control character, no trailing dot or
# space, no device name (CON, NUL, COM1, ... whatever follows its dot), and no
# leading '-' that a command would read as an option. A name that is a path
# would be unpacked, and cleaned up, as one.
function(windows_file_name_problem name result)
    set(problem "")
    string(REGEX MATCH "[\\/:*?\"<>|]" bad_character "${name}")
    string(ASCII 1 first_control)
    string(ASCII 31 last_control)
    string(ASCII 127 delete)
    if(bad_character)
        set(problem "holds the character '${bad_character}'")
    elseif(name MATCHES "[${first_control}-${last_control}${delete}]")
        set(problem "holds a control character")
    elseif(name MATCHES "[. ]$")
        set(problem "ends in a dot or a space")
    elseif(name MATCHES "^-")
        set(problem "begins with '-'")
    elseif(name MATCHES "^([Cc][Oo][Nn]|[Pp][Rr][Nn]|[Aa][Uu][Xx]|[Nn][Uu][Ll]|[Cc][Oo][Mm][1-9]|[Ll][Pp][Tt][1-9])( *\\..*)?$")
        set(problem "is a device name")
    endif()
    set(${result} "${problem}" PARENT_SCOPE)
endfunction()

function(stop_unless_windows_file_name name)
    windows_file_name_problem("${name}" problem)
    if(problem)
        message(FATAL_ERROR "The form name \"${name}\" ${problem}: Windows cannot hold it as a file of the "
            "forms folder. Rename it.")
    endif()
endfunction()
# A form is a *.tqf in any letter case, as the program's file search lists it.
# Windows cannot hold two names that differ only in case: such a pair stops the build.
file(GLOB entries LIST_DIRECTORIES false "${FORMS_DIR}/*")
set(real_forms "")
set(lowercase_names "")
foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    if(NOT name MATCHES "\\.[Tt][Qq][Ff]$")
        continue()
    endif()
    stop_unless_windows_file_name("${name}")
    string(TOLOWER "${name}" lowercase)
    list(FIND lowercase_names "${lowercase}" twin)
    if(NOT twin EQUAL -1)
        list(GET real_forms ${twin} other)
        get_filename_component(other "${other}" NAME)
        message(FATAL_ERROR "forms/ holds \"${other}\" and \"${name}\", whose names differ only in letter case: "
            "Windows cannot hold both in one folder. Keep one of them.")
    endif()
    list(APPEND real_forms "${entry}")
    list(APPEND lowercase_names "${lowercase}")
endforeach()
set(wanted "")

if(real_forms)
    foreach(form IN LISTS real_forms)
        get_filename_component(name "${form}" NAME)
        list(APPEND wanted "${name}")
        file(COPY_FILE "${form}" "${DEST}/${name}" ONLY_IF_DIFFERENT)
    endforeach()
else()
    file(STRINGS "${FORMS_DIR}/names.txt" names ENCODING UTF-8)
    set(number 0)
    foreach(name IN LISTS names)
        if(name MATCHES "^#" OR name STREQUAL "")
            continue()
        endif()
        stop_unless_windows_file_name("${name}.tqf")
        math(EXPR number "${number} + 1")
        set(content
            "TQF STAND-IN FORM ${number}\n"
            "这是演示用的替代表格，不是 Tarvenzo 3.0 的真实表格文件。\n"
            "This is a placeholder for testing, not a real Tarvenzo 3.0 form.\n"
            "名称: ${name}\n")
        string(CONCAT content ${content})
        set(staged "${DEST}/${name}.tqf")
        set(current "")
        if(EXISTS "${staged}")
            file(READ "${staged}" current)
        endif()
        if(NOT current STREQUAL content)
            file(WRITE "${staged}" "${content}")
        endif()
        list(APPEND wanted "${name}.tqf")
    endforeach()
endif()

# Whatever else is staged (a form taken out of forms/, the stand-ins once the
# real forms came) goes: only a plain file under a name a form could have had,
# never a folder or a link, and never a name that a path could be read into.
file(GLOB staged_entries LIST_DIRECTORIES true RELATIVE "${DEST}" "${DEST}/*")
foreach(entry IN LISTS staged_entries)
    list(FIND wanted "${entry}" at)
    if(NOT at EQUAL -1)
        continue()
    endif()
    windows_file_name_problem("${entry}" problem)
    if(problem OR NOT entry MATCHES "\\.[Tt][Qq][Ff]$" OR IS_SYMLINK "${DEST}/${entry}" OR IS_DIRECTORY "${DEST}/${entry}")
        message(WARNING "The staged forms folder ${DEST} holds \"${entry}\", which no build staged there; "
            "it is left as it is.")
    else()
        file(REMOVE "${DEST}/${entry}")
    endif()
endforeach()
