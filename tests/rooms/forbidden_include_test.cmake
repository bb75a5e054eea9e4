# The room rule's own test: a joiner file that includes the cutter's core
# must be refused, naming the rooms and the include.
cmake_minimum_required(VERSION 3.25)
set(ZV_ROOM zv_joiner)
set(ZV_ROOM_REACH zv_joiner zv_jobs zv_base zv_engine)
set(ZV_ROOM_FOLDERS "cutter=zv_cutter" "joiner=zv_joiner" "jobs=zv_jobs" "base=zv_base" "engine=zv_engine")
set(ZV_ROOM_FILES ${CMAKE_CURRENT_LIST_DIR}/joiner_uses_cutter.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckRoomIncludes.cmake)
