/*
 * Keeps a list of stars together with the box that encloses their positions and the name of the
 * mesh they came from. Each addStar widens the box by the new star's position, and reset clears
 * the list and the box together, so the box matches the list as long as stars only enter through
 * addStar.
 */
#include "StarField.h"

#include <algorithm>

Vec3 Vec3::operator-(const Vec3& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
Vec3 Vec3::Min(const Vec3& a, const Vec3& b) { return Vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)); }
Vec3 Vec3::Max(const Vec3& a, const Vec3& b) { return Vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)); }

BBox::BBox() = default;

void BBox::reset() {
    empty_ = true;
    min_ = Vec3();
    max_ = Vec3();
}

void BBox::add(const Vec3& p) {
    // The first point becomes both corners; widening from the zeroed corners instead would pull
    // the origin into the box.
    if (empty_) {
        min_ = max_ = p;
        empty_ = false;
        return;
    }
    min_ = Vec3::Min(min_, p);
    max_ = Vec3::Max(max_, p);
}

bool BBox::isEmpty() const { return empty_; }
const Vec3& BBox::Min() const { return min_; }
const Vec3& BBox::Max() const { return max_; }
Vec3 BBox::size() const { return max_ - min_; }

StarField::StarField() = default;
StarField::StarField(const StarField& o) = default;
StarField::~StarField() = default;
StarField& StarField::operator=(const StarField& o) = default;

void StarField::reset() {
    stars_.clear();
    bbox_.reset();
}

void StarField::addStar(const Star& s) {
    stars_.push_back(s);
    bbox_.add(s.position);
}

void StarField::setInputMesh(const std::string& name) { inputMesh_ = name; }
const std::string& StarField::getInputMesh() const { return inputMesh_; }
const BBox& StarField::getBBox() const { return bbox_; }
const std::vector<StarField::Star>& StarField::getStarList() const { return stars_; }
void StarField::reserve(std::size_t n) { stars_.reserve(n); }
