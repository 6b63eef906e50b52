//# allFunctionsCalledOnLoad
// The line above, at the top of munch.js, asks the browser to compile every function of the script
// as the script streams in, on a thread of its own: the game's start calls most of them at once,
// and compiled one by one at their first call they were a tenth of a slow phone's start, on the
// page's thread.
