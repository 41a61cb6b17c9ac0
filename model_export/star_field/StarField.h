#pragma once
// A generated star field: stars on a guide mesh with their colours and sizes,
// the box around them and the name of the mesh they came from. Exported from
// the model exporter library so that other plug-ins can link against it.
#include <string>
#include <vector>

#define STARFIELD_API __attribute__((visibility("default")))

class STARFIELD_API Vec3 {
public:
    Vec3() = default;
    Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Vec3& operator=(const Vec3& o) = default;
    Vec3 operator-(const Vec3& o) const;
    static Vec3 Min(const Vec3& a, const Vec3& b);
    static Vec3 Max(const Vec3& a, const Vec3& b);

    double x = 0, y = 0, z = 0;
};

class STARFIELD_API BBox {
public:
    BBox();
    BBox& operator=(const BBox& o) = default;
    void reset();
    void add(const Vec3& p);
    bool isEmpty() const;
    const Vec3& Min() const;
    const Vec3& Max() const;
    Vec3 size() const;

private:
    bool empty_ = true;
    Vec3 min_, max_;
};

class STARFIELD_API StarField {
public:
    struct Star {
        Vec3 position;
        Vec3 color;
        double size = 1.0;
    };

    StarField();
    StarField(const StarField& o);
    ~StarField();
    StarField& operator=(const StarField& o);

    // Drops every star and empties the box; the input mesh name stays.
    void reset();
    void addStar(const Star& s);
    void setInputMesh(const std::string& name);
    const std::string& getInputMesh() const;
    const BBox& getBBox() const;
    const std::vector<Star>& getStarList() const;
    // Room for n stars ahead of a generation or a read.
    void reserve(std::size_t n);

private:
    std::vector<Star> stars_;
    BBox bbox_;
    std::string inputMesh_;
};
