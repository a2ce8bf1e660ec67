#include "low/bridge.inl"
