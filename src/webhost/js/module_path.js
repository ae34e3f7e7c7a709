// The path module's platform constants.
window.__LINDRA_INTERNALS__.plugins.path = Object.freeze({ sep: @@PATH_SEPARATOR@@, delimiter: @@PATH_DELIMITER@@ });
