# Links the layered image library into vl2inspect's core for the PSD view.
target_link_libraries(vl2_inspect_core PRIVATE vl2_layered_image)
target_sources(vl2_inspect_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/goblin_geometry_view.cpp)
