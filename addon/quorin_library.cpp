// The add-on library libQuorin.so: the engine, the drawing side and the add-on, linked into one
// module that exports only the host's entry VisioLibMain (from the SDK's add-on framework).
// The add-on object that registers itself with the framework is built into this module.
