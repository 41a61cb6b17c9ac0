// Validates one .glb with the Khronos glTF validator and prints its counts:
//   errors N
//   warnings N
// followed by one line per reported issue. Exit status 0 when the file was
// validated (whatever it holds), 2 when it could not be read or validated.
'use strict';
const fs = require('fs');
const validator = require('gltf-validator');

const path = process.argv[2];
if (!path) {
  console.error('usage: node validate.js FILE.glb');
  process.exit(2);
}
let bytes;
try {
  bytes = new Uint8Array(fs.readFileSync(path));
} catch (e) {
  console.error(`cannot read ${path}: ${e.message}`);
  process.exit(2);
}
validator
  .validateBytes(bytes, {
    uri: path,
    maxIssues: 200,
    // Every resource lives inside the .glb; anything outside is refused.
    externalResourceFunction: (uri) => Promise.reject(new Error(`external resource ${uri}`)),
  })
  .then((report) => {
    const issues = report.issues;
    console.log(`errors ${issues.numErrors}`);
    console.log(`warnings ${issues.numWarnings}`);
    console.log(`infos ${issues.numInfos}`);
    for (const m of issues.messages)
      console.log(`severity ${m.severity} ${m.code} ${m.pointer || ''}: ${m.message}`);
  })
  .catch((e) => {
    console.error(`validation failed: ${e}`);
    process.exit(2);
  });
