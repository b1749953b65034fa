# The example photometer recording, made by the build into <build>/examples/.
add_executable(make_photometer_example ${CMAKE_CURRENT_LIST_DIR}/make_photometer_example.cpp)
target_include_directories(make_photometer_example PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/vxhost)
set(VX_EXAMPLE_DIR ${CMAKE_BINARY_DIR}/examples)
add_custom_command(
  OUTPUT ${VX_EXAMPLE_DIR}/photometer.edf ${VX_EXAMPLE_DIR}/photometer.csv
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_EXAMPLE_DIR}
  COMMAND $<TARGET_FILE:make_photometer_example> ${VX_EXAMPLE_DIR}
  DEPENDS make_photometer_example
  COMMENT "Making the example photometer recording")
add_custom_target(photometer_example ALL
  DEPENDS ${VX_EXAMPLE_DIR}/photometer.edf ${VX_EXAMPLE_DIR}/photometer.csv)
