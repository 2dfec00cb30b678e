// The page's one state object. Every flow changes it and then renders; it lives only in memory.

export function initialState() {
  return {
    phase: "idle",
    inputPath: null,
    preview: null,
    proof: null,
    exportDir: null,
    errorMessage: null,
    dropMessage: null,
    // The export's checksum warning, when its check ran and could not confirm the original unchanged.
    exportWarning: null,
    // Why "Show me the folder" could not open the export folder, in the window's own words.
    revealMessage: null,
  };
}
