// The bundle's objects come whole from absorbance_core; this unit only gives
// the module target a source of its own.
