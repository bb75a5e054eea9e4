# Fails when a file of the room ZV_ROOM includes a header of a room outside
# ZV_ROOM_REACH, or a header of a room with a face other than that face.
# ZV_ROOM_FOLDERS maps folders to rooms ("cutter/ui=zv_cutter_gui"); an
# include names its folder. ZV_ROOM_FACES maps the faces to their rooms
# ("engine/engine.h=zv_engine"); all else under a face's folder is its room's
# own. Included at configure time, and run alone (cmake -P) by the tests that
# show a forbidden include is refused.
foreach(file IN LISTS ZV_ROOM_FILES)
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
        set(owner "")
        foreach(entry IN LISTS ZV_ROOM_FOLDERS)
            string(REPLACE "=" ";" pair "${entry}")
            list(GET pair 0 folder)
            if(header MATCHES "^${folder}/[^/]+$")
                list(GET pair 1 owner)
            endif()
        endforeach()
        if(owner AND NOT owner IN_LIST ZV_ROOM_REACH)
            message(FATAL_ERROR "${file}: ${ZV_ROOM} may not use ${owner} (#include \"${header}\")")
        endif()
        foreach(entry IN LISTS ZV_ROOM_FACES)
            string(REPLACE "=" ";" pair "${entry}")
            list(GET pair 0 faceHeader)
            list(GET pair 1 faceRoom)
            get_filename_component(faceFolder "${faceHeader}" DIRECTORY)
            if(NOT faceRoom STREQUAL ZV_ROOM AND header MATCHES "^${faceFolder}/"
                AND NOT header STREQUAL faceHeader)
                message(FATAL_ERROR "${file}: ${ZV_ROOM} may include only \"${faceHeader}\" of ${faceRoom}"
                    " (#include \"${header}\")")
            endif()
        endforeach()
    endforeach()
endforeach()
