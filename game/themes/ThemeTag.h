#pragma once
// One tag's look in one theme: the main colour and the options of each renderer kind, plus the sky
// lighting record of a theme. Plain designer records, read from the theme files.
#include <memory>
#include <string>
#include <vector>

#include "engine/Fields.h"
#include "engine/Gradient.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace Quorrin::LevelDesign {

// Basic: the renderer takes only the main colour. Advanced: the renderer kind's own options
// (materials, gradients, particle gradients) are used.
enum class TagApplications { Basic = 0, Advanced = 1 };

class TagOptions {
public:
    TagApplications m_Application = TagApplications::Basic;

    void Fields(engine::FieldVisitor& v) { v("m_Application", m_Application); }
};

class MeshOptions : public TagOptions {
public:
    // Put on mesh and skinned-mesh renderers in Advanced mode, slot by slot.
    std::vector<engine::MaterialRef> m_Mats;

    void Fields(engine::FieldVisitor& v) {
        TagOptions::Fields(v);
        v("m_Mats", m_Mats);
    }
};

// Sprites, and text labels (where the material is the font material).
class SpriteOptions : public TagOptions {
public:
    engine::MaterialRef m_Mat;

    void Fields(engine::FieldVisitor& v) {
        TagOptions::Fields(v);
        v("m_Mat", m_Mat);
    }
};

// Lines and trails.
class LineRendererOptions : public TagOptions {
public:
    engine::Gradient m_Gradient;
    engine::MaterialRef m_Mat;

    void Fields(engine::FieldVisitor& v) {
        TagOptions::Fields(v);
        v("m_Gradient", m_Gradient);
        v("m_Mat", m_Mat);
    }
};

class ParticleSystemOptions : public TagOptions {
public:
    engine::Gradient m_StartColorA;
    engine::Gradient m_StartColorB;
    bool m_AffectColorOverSpeed = false;
    engine::Gradient m_ColorOverSpeedA;
    engine::Gradient m_ColorOverSpeedB;
    bool m_AffectColorOverLifetime = false;
    engine::Gradient m_ColorOverLifetimeA;
    engine::Gradient m_ColorOverLifetimeB;
    engine::MaterialRef m_Mat;
    engine::MaterialRef m_TrailsMat;

    void Fields(engine::FieldVisitor& v) {
        TagOptions::Fields(v);
        v("m_StartColorA", m_StartColorA);
        v("m_StartColorB", m_StartColorB);
        v("m_AffectColorOverSpeed", m_AffectColorOverSpeed);
        v("m_ColorOverSpeedA", m_ColorOverSpeedA);
        v("m_ColorOverSpeedB", m_ColorOverSpeedB);
        v("m_AffectColorOverLifetime", m_AffectColorOverLifetime);
        v("m_ColorOverLifetimeA", m_ColorOverLifetimeA);
        v("m_ColorOverLifetimeB", m_ColorOverLifetimeB);
        v("m_Mat", m_Mat);
        v("m_TrailsMat", m_TrailsMat);
    }
};

class ThemeTag {
public:
    // The default argument lets theme files list records; code names the tag.
    explicit ThemeTag(std::string _Name = "") : m_TagName(std::move(_Name)) {}

    std::string m_TagName;
    engine::Color m_MainColor = engine::Color::White();
    MeshOptions m_Meshes;
    SpriteOptions m_Sprites;
    LineRendererOptions m_LineRenderers;
    LineRendererOptions m_TrailRenderers;
    ParticleSystemOptions m_Particles;
    SpriteOptions m_RichLabels;

    void Fields(engine::FieldVisitor& v) {
        v("m_TagName", m_TagName);
        v("m_MainColor", m_MainColor);
        v("m_Meshes", m_Meshes);
        v("m_Sprites", m_Sprites);
        v("m_LineRenderers", m_LineRenderers);
        v("m_TrailRenderers", m_TrailRenderers);
        v("m_Particles", m_Particles);
        v("m_RichLabels", m_RichLabels);
    }
};

// A tag record held by a theme. The theme's list, its tag map and every tagger showing the record
// point at the same object, and a tagger tells "still the record I show" from "a new record" by
// identity, so records are shared, never copied.
class ThemeTagRecord {
public:
    ThemeTagRecord() : record_(std::make_shared<ThemeTag>()) {}
    explicit ThemeTagRecord(std::string name) : record_(std::make_shared<ThemeTag>(std::move(name))) {}

    ThemeTag* operator->() const { return record_.get(); }
    ThemeTag& operator*() const { return *record_; }
    const std::shared_ptr<ThemeTag>& shared() const { return record_; }

    void Fields(engine::FieldVisitor& v) { record_->Fields(v); }

private:
    std::shared_ptr<ThemeTag> record_;
};

class ThemeLighting {
public:
    // None keeps the scene's skybox.
    engine::MaterialRef m_Skybox;
    engine::Color m_TopColor{0, 0, 0, 0};      // "_SkyColor1"
    engine::Color m_HorizonColor{0, 0, 0, 0};  // "_SkyColor2"
    engine::Color m_BottomColor{0, 0, 0, 0};   // "_SkyColor3"

    void Fields(engine::FieldVisitor& v) {
        v("m_Skybox", m_Skybox);
        v("m_TopColor", m_TopColor);
        v("m_HorizonColor", m_HorizonColor);
        v("m_BottomColor", m_BottomColor);
    }
};

}  // namespace Quorrin::LevelDesign

template <>
struct engine::EnumNames<Quorrin::LevelDesign::TagApplications> {
    static const std::vector<std::string>* Get();
};
