# Dear ImGui 1.86 for the Windows editor: the same version the Linux build links from Debian's
# libimgui-dev, compiled here with the cross compiler from Debian's own source package, which
# scripts/install-deps fetches (checked by apt) and unpacks into build/deps. Static, with
# ImGui's Win32 and OpenGL 2 backends (opengl32 ships with Windows): no DLL beyond the system's.
set(TORVA_IMGUI_SOURCE_DIR ${CMAKE_SOURCE_DIR}/build/deps/imgui-1.86 CACHE PATH
    "Dear ImGui 1.86's unpacked source (scripts/install-deps)")
if(EXISTS ${TORVA_IMGUI_SOURCE_DIR}/imgui.cpp AND EXISTS ${TORVA_IMGUI_SOURCE_DIR}/backends/imgui_impl_win32.cpp)
  set(dir ${TORVA_IMGUI_SOURCE_DIR})
  add_library(torva_imgui STATIC ${dir}/imgui.cpp ${dir}/imgui_draw.cpp ${dir}/imgui_tables.cpp
              ${dir}/imgui_widgets.cpp ${dir}/backends/imgui_impl_win32.cpp
              ${dir}/backends/imgui_impl_opengl2.cpp)
  target_include_directories(torva_imgui SYSTEM PUBLIC ${dir} ${dir}/backends)
  # Not our code: built as its authors ship it, without our warnings.
  target_compile_options(torva_imgui PRIVATE -w)
  target_link_libraries(torva_imgui PUBLIC opengl32 gdi32 dwmapi imm32)
  set(TORVA_IMGUI_FOUND ON)
else()
  message(WARNING "Dear ImGui's source is not in ${TORVA_IMGUI_SOURCE_DIR} (scripts/install-deps "
                  "fetches it): torva-edit.exe is not built")
  set(TORVA_IMGUI_FOUND OFF)
endif()
