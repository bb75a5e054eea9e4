# The face rule's own test: a recorder file may include engine/engine.h, but
# an engine header beside it must be refused, though the recorder may use the
# engine.
cmake_minimum_required(VERSION 3.25)
set(ZV_ROOM zv_recorder)
set(ZV_ROOM_REACH zv_recorder zv_jobs zv_settings zv_base zv_engine)
set(ZV_ROOM_FOLDERS "recorder=zv_recorder" "jobs=zv_jobs" "settings=zv_settings" "base=zv_base" "engine=zv_engine")
set(ZV_ROOM_FACES "engine/engine.h=zv_engine")
set(ZV_ROOM_FILES ${CMAKE_CURRENT_LIST_DIR}/recorder_reaches_into_engine.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckRoomIncludes.cmake)
