#pragma once
// Puts a theme's look on scene objects: the designer names a tag and lists the renderers that follow
// it; the tagger takes that tag's record from the current theme and applies it to every listed
// renderer (the main colour, and in Advanced mode the kind's materials and gradients). It follows
// theme changes at once when the change is instant, otherwise at its next frame, so all pending
// taggers change together one frame after the change.
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Gradient.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/SkinnedMesh.h"
#include "engine/Ui.h"
#include "game/themes/ThemeTag.h"

namespace Quorrin::LevelDesign {

class ThemeTagger : public engine::Behaviour {
public:
    // ---- Designer fields (empty and destroyed entries are skipped everywhere) ----
    std::string m_Tag;
    std::vector<engine::Ref<engine::MeshRenderer>> m_Meshes;
    // Treated like m_Meshes, after them.
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> m_SkinnedMeshes;
    std::vector<engine::Ref<engine::SpriteRenderer>> m_Sprites;
    std::vector<engine::Ref<engine::LineRenderer>> m_Lines;
    std::vector<engine::Ref<engine::TrailRenderer>> m_Trails;
    std::vector<engine::Ref<engine::ParticleSystem>> m_Particles;
    std::vector<engine::Ref<engine::Image>> m_Images;
    std::vector<engine::Ref<engine::Text>> m_Texts;
    std::vector<engine::Ref<engine::TextLabel>> m_RichLabels;
    std::vector<engine::Ref<engine::Light>> m_Lights;

    // ---- State ----
    // The record to show, and the record shown so far (the same while the look is up to date).
    std::shared_ptr<ThemeTag> m_CurrentThemeTag;
    std::shared_ptr<ThemeTag> m_PrevThemeTag;
    // Scratch, reused for every renderer and every application.
    engine::Gradient m_GradientBuffer;
    std::vector<engine::MaterialRef> m_MatsBuffer;
    engine::ParticleSystem::MainModule* m_PartMainBuffer = nullptr;
    engine::ParticleSystem::ColorBySpeedModule* m_PartSpeedBuffer = nullptr;
    engine::ParticleSystem::ColorOverLifetimeModule* m_PartOverLifetimeBuffer = nullptr;
    engine::Ref<engine::ParticleSystemRenderer> m_PartRenderer;

    // Follows another tag from now on and applies it at once (nothing when the tag is not in the
    // current theme, though m_Tag changes).
    void ChangeTag(std::string _NewTag);

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

    void Fields(engine::FieldVisitor& v) override;

private:
    void OnThemeChanged(bool _Instant);
    void ApplyThemeTag(const std::shared_ptr<ThemeTag>& _NewThemeTag);
    void SetMeshes();
    void SetMeshRenderer(engine::Renderer& renderer);
    void SetSprites();
    void SetLines();
    void SetTrails();
    template <class Stroke>
    void SetStrokes(const std::vector<engine::Ref<Stroke>>& strokes, const LineRendererOptions& options);
    void SetParticles();
    void SetImages();
    void SetTexts();
    void SetRichLabels();
    void SetLights();
};

}  // namespace Quorrin::LevelDesign
