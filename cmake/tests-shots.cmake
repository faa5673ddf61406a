# The in-process timing of a full-screen shot (bench/screen_shot.sh runs it); a tool, not a test.
add_executable(screen_shot_win ${CMAKE_SOURCE_DIR}/bench/screen_shot_win.cpp)
target_link_libraries(screen_shot_win PRIVATE user32 gdi32)
target_link_options(screen_shot_win PRIVATE ${OV_STATIC_RUNTIME})
target_compile_options(screen_shot_win PRIVATE ${OV_WARNINGS} -O2)
add_dependencies(screen_shot_win ovKitR)
