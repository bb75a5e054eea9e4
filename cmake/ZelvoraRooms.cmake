# The rooms of src/: each folder a library that links only the rooms it may
# use. A header of another room is reachable through the shared include
# folder, so the same rule is checked on the includes when the build is
# configured: a room that includes from a room it may not use stops the
# configure with the file and the include named. A room with a face (the
# engine) shows the others that one header only: the rest of its folder, its
# sub-folders included, is its own.

# zv_room(NAME FOLDER [GUI] [USES ROOM...]): a static library of FOLDER's
# sources (recorder's and the others' alike, globbed so that a new file
# builds), linking USES publicly. GUI rooms are Qt Widgets rooms with moc.
function(zv_room name folder)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "GUI" "" "USES")
    set(patterns ${folder}/*.cpp ${folder}/*.h)
    if(ARG_GUI)
        list(APPEND patterns ${folder}/*.qrc)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(folder STREQUAL "app")
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_USES})
    if(ARG_GUI)
        target_link_libraries(${name} PUBLIC Qt6::Widgets)
        set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
        if(NOT name STREQUAL "zv_controls")
            target_precompile_headers(${name} REUSE_FROM zv_controls)
        endif()
    endif()
    zv_room_rule(${name} ${folder} USES ${ARG_USES})
endfunction()

# zv_room_rule(NAME FOLDER [FACE HEADER] [USES ROOM...]): records which folder
# a room holds, the one header the other rooms may include of it when it has
# a face, and which rooms it uses.
function(zv_room_rule name folder)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "FACE" "USES")
    set_property(GLOBAL APPEND PROPERTY ZV_ROOMS ${name})
    set_property(GLOBAL PROPERTY ZV_ROOM_FOLDER_${name} ${folder})
    set_property(GLOBAL PROPERTY ZV_ROOM_FACE_${name} ${ARG_FACE})
    set_property(GLOBAL PROPERTY ZV_ROOM_USES_${name} ${ARG_USES})
endfunction()

# The rooms name may use: itself and every room it uses, also through others.
function(zv_room_reach name out)
    set(reach ${name})
    set(todo ${name})
    while(todo)
        list(POP_FRONT todo room)
        get_property(uses GLOBAL PROPERTY ZV_ROOM_USES_${room})
        foreach(used IN LISTS uses)
            if(NOT used IN_LIST reach)
                list(APPEND reach ${used})
                list(APPEND todo ${used})
            endif()
        endforeach()
    endwhile()
    set(${out} ${reach} PARENT_SCOPE)
endfunction()

# Checks every room's includes against its reach (CheckRoomIncludes.cmake).
function(zv_check_room_includes)
    get_property(rooms GLOBAL PROPERTY ZV_ROOMS)
    set(folders)
    set(faces)
    foreach(room IN LISTS rooms)
        get_property(folder GLOBAL PROPERTY ZV_ROOM_FOLDER_${room})
        list(APPEND folders "${folder}=${room}")
        get_property(face GLOBAL PROPERTY ZV_ROOM_FACE_${room})
        if(face)
            list(APPEND faces "${face}=${room}")
        endif()
    endforeach()
    foreach(room IN LISTS rooms)
        get_property(folder GLOBAL PROPERTY ZV_ROOM_FOLDER_${room})
        get_property(face GLOBAL PROPERTY ZV_ROOM_FACE_${room})
        zv_room_reach(${room} reach)
        set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
        if(face)
            file(GLOB_RECURSE files ${patterns})
        else()
            file(GLOB files ${patterns})
        endif()
        set(ZV_ROOM ${room})
        set(ZV_ROOM_REACH ${reach})
        set(ZV_ROOM_FOLDERS ${folders})
        set(ZV_ROOM_FACES ${faces})
        set(ZV_ROOM_FILES ${files})
        include(${PROJECT_SOURCE_DIR}/cmake/CheckRoomIncludes.cmake)
    endforeach()
endfunction()
