#pragma once
// What a build tool needs from one export (vl2batch -depfile): the files it
// read, in the depfile format ninja reads, and outputs that appear whole and
// only when their bytes changed, so that ninja's restat spares dependants.
#include <string>
#include <vector>

namespace vl2batch {

// "target: dep dep ..." with the escapes ninja's depfile parser undoes
// (space, '#', '$'). False when a path holds a line break, which the format
// cannot carry.
bool depfileText(const std::string& target, const std::vector<std::string>& deps, std::string* text,
                 std::string* error);

// Writes through a temporary name in the same folder and renames it over the
// target, so a reader never sees half a file.
bool writeFileWhole(const std::string& path, const std::string& text, std::string* error);

// An export's private folder beside its output: the translator writes there
// (under the output's own file name, so nothing in the file changes), and
// publish moves each finished file next to it.
class Staging {
public:
    // The path the translator is given instead of `output`; "" with *error
    // set when the folder cannot be made.
    std::string stage(const std::string& output, std::string* error);
    // Moves every staged file to its final place unless the final file already
    // holds the same bytes; then removes the staging folders.
    bool publish(std::vector<std::string>* written, std::vector<std::string>* unchanged, std::string* error);
    // Removes the staging folders and whatever is in them.
    void discard();
    // True when `path` (absolute) lies inside one of the staging folders.
    bool holds(const std::string& path) const;
    ~Staging() { discard(); }

private:
    struct Folder {
        std::string dir;     // the staging folder
        std::string target;  // the folder the files go to
    };
    std::vector<Folder> folders_;
};

}  // namespace vl2batch
