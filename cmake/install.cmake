# `cmake --install BUILD --prefix PREFIX` puts the program, the toolbox
# library and the bundle under one prefix, laid out so that every run path
# is relative and the tree works wherever it is moved:
#
#   PREFIX/bin/vxhost                                        finds ../lib/libtoolbox.so
#   PREFIX/lib/libtoolbox.so
#   PREFIX/lib/vxhost_window.so                              the live window, loaded on demand
#   PREFIX/lib/vxhost_plot.so                                the plot's drawing, loaded on demand
#   PREFIX/lib/vxhost_biosig_reader                          BioSig's reader, started for each GDF file
#   PREFIX/share/vxhost/vxhost.rsrc                          the host's own resources
#   PREFIX/lib/absorbance/Absorbance.bundle/Contents/Linux/Absorbance.so
#   PREFIX/lib/absorbance/Absorbance.bundle/Contents/Resources/Absorbance.rsrc
#
# vxhost finds the bundle beside itself (DefaultBundlePath), in this layout
# or in the build folder's, so a copied build folder runs as well. The
# directories are fixed rather than GNUInstallDirs' multiarch lib/, which
# the relative run paths could not follow.
set(VX_INSTALL_BUNDLE lib/absorbance/Absorbance.bundle)

install(TARGETS vxhost RUNTIME DESTINATION bin)
install(TARGETS toolbox LIBRARY DESTINATION lib)
install(TARGETS vxhost_window LIBRARY DESTINATION lib)
install(TARGETS vxhost_plot LIBRARY DESTINATION lib)
install(TARGETS vxhost_biosig_reader RUNTIME DESTINATION lib)
install(FILES ${CMAKE_BINARY_DIR}/share/vxhost/vxhost.rsrc DESTINATION share/vxhost)
install(TARGETS Absorbance LIBRARY DESTINATION ${VX_INSTALL_BUNDLE}/Contents/Linux)
install(FILES ${VX_BUNDLE_DIR}/Contents/Resources/Absorbance.rsrc DESTINATION ${VX_INSTALL_BUNDLE}/Contents/Resources)

# The bundle finds the toolbox three folders up in a build folder and four
# up when installed.
set_property(TARGET Absorbance APPEND PROPERTY INSTALL_RPATH "$ORIGIN/../../../..")
