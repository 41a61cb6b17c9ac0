#pragma once
// From a manifest and the files of the tree to the list of exports: plain data
// that the ninja file writer turns into a build file and the reports read.
#include "manifest.h"

#include <string>
#include <vector>

namespace vl2build {

struct Export {
    std::string id;          // unique, file-name safe: "ships/scout.ma@vlm"
    std::string scene;       // relative to the root
    std::string rule;        // the rule's name
    std::string translator;
    std::string options;
    std::string command;
    bool selected = false;
    std::string output;      // relative to the root (or absolute when the output root is)
    std::string gameData;    // absolute, "" for none
    std::string log;         // relative to the root, in the build folder
    std::string depfile;
};

struct Plan {
    std::vector<Export> exports;
    std::vector<std::string> warnings;  // overrides that matched nothing and the like
};

// True when `path` (relative, '/'-separated) matches `glob`: '*' and '?'
// within one folder name, '[...]' classes, and '**' for any number of folders.
bool globMatch(const std::string& glob, const std::string& path);

// Every file of the tree under root, relative and sorted, leaving out hidden
// folders, the build folder and the output root.
std::vector<std::string> treeFiles(const Manifest& m);

// The exports of `files`; false with *error on a conflict (two exports
// writing one file, an output template that leaves the tree ...).
bool plan(const Manifest& m, const std::vector<std::string>& files, Plan* out, std::string* error);

// The default file name extension of a translator's files, "" when unknown.
std::string translatorExtension(const std::string& translator);

}  // namespace vl2build
