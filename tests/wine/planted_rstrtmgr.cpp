// Test equipment, never shipped: a library under the Restart Manager's name,
// as anyone who can write to the temp folder could leave beside a staged
// worker. Loaded, it shows in the worker's module list; the worker must only
// ever load the system's.
extern "C" __declspec(dllexport) int VornPlantedLibrary() { return 1; }
