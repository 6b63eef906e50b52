/*
 * Paints the renderers, interface elements and lights listed on one component with the look of one
 * theme tag. While enabled it listens to the manager's theme event: an instant change is painted
 * at once, while a later one normally just swaps the current record and leaves the painting to
 * OnFrame, which notices that it differs from the previous record. Painting goes through
 * ApplyThemeTag, which makes both record fields equal and then runs the setters. The material and
 * gradient buffers are members, so their contents carry over from one use to the next.
 */
#include "game/themes/ThemeTagger.h"

#include "engine/Registry.h"
#include "game/themes/ThemeTagReferenceAttribute.h"
#include "game/themes/ThemeUtils.h"
#include "game/themes/ThemesManager.h"

namespace Quorrin::LevelDesign {

void ThemeTagger::Fields(engine::FieldVisitor& v) {
    Behaviour::Fields(v);
    ThemeTagReferenceAttribute::Field(v, "m_Tag", m_Tag);
    v("m_Meshes", m_Meshes);
    v("m_SkinnedMeshes", m_SkinnedMeshes);
    v("m_Sprites", m_Sprites);
    v("m_Lines", m_Lines);
    v("m_Trails", m_Trails);
    v("m_Particles", m_Particles);
    v("m_Images", m_Images);
    v("m_Texts", m_Texts);
    v("m_RichLabels", m_RichLabels);
    v("m_Lights", m_Lights);
}

// Subscribes and then catches up: theme changes sent while the component was disabled did not
// reach it, so the current theme's record is painted now. Without a current theme, or when its map
// lacks the tag, the targets keep their look.
void ThemeTagger::OnEnabled() {
    if (ThemesManager::IsValid())
        ThemesManager::Instance()->onThemeChanged +=
            ThemesManager::OnThemeChanged::Bind(*this, &ThemeTagger::OnThemeChanged);
    Theme* current = ThemesManager::s_CurrentTheme();
    if (!current) return;
    // A find, because operator[] would add an empty entry to the theme's map for an unknown tag.
    auto it = current->m_ThemeDict.find(m_Tag);
    if (it != current->m_ThemeDict.end()) ApplyThemeTag(it->second);
}

void ThemeTagger::OnDisabled() {
    if (ThemesManager::IsValid())
        ThemesManager::Instance()->onThemeChanged -=
            ThemesManager::OnThemeChanged::Bind(*this, &ThemeTagger::OnThemeChanged);
}

void ThemeTagger::OnThemeChanged(bool _Instant) {
    // A tagger without a record yet is painted at once even when the change is not instant.
    if (!m_CurrentThemeTag || _Instant) {
        ApplyThemeTag(ThemesManager::GetTag(m_Tag));
        return;
    }
    // If record A is shown and the event brings B, the previous record becomes A and the current
    // one B, and OnFrame sees them differ. If GetTag returns A again, the two stay equal and
    // nothing is repainted.
    m_PrevThemeTag = m_CurrentThemeTag;
    m_CurrentThemeTag = ThemesManager::GetTag(m_Tag);
}

void ThemeTagger::OnFrame() {
    // Compares pointers, not contents, so editing the shown record in place does not cause a
    // repaint. A null current record also differs, but ApplyThemeTag returns on it and the old
    // look stays.
    if (m_CurrentThemeTag != m_PrevThemeTag) ApplyThemeTag(m_CurrentThemeTag);
}

// Paints at once instead of waiting for a frame. If GetTag returns null, m_Tag already holds the
// new name while the record and the look remain the old ones.
void ThemeTagger::ChangeTag(std::string _NewTag) {
    m_Tag = std::move(_NewTag);
    ApplyThemeTag(ThemesManager::GetTag(m_Tag));
}

void ThemeTagger::ApplyThemeTag(const std::shared_ptr<ThemeTag>& _NewThemeTag) {
    if (!_NewThemeTag) return;
    // A copy first: the argument may be one of the two fields written here.
    std::shared_ptr<ThemeTag> record = _NewThemeTag;
    // Both fields are set before the setters run: the setters read the current record, and equal
    // fields keep OnFrame from painting it again.
    m_CurrentThemeTag = record;
    m_PrevThemeTag = std::move(record);
    SetMeshes();
    SetSprites();
    SetLines();
    SetTrails();
    SetParticles();
    SetImages();
    SetTexts();
    SetRichLabels();
    SetLights();
}

// ---------------------------------------------------------------- meshes

void ThemeTagger::SetMeshRenderer(engine::Renderer& renderer) {
    const ThemeTag& r = *m_CurrentThemeTag;
    const std::vector<engine::MaterialRef>& mats = r.m_Meshes.m_Mats;
    // An Advanced tag with an empty material list falls through to the plain colouring below.
    if (r.m_Meshes.m_Application == TagApplications::Advanced && !mats.empty()) {
        size_t slots = static_cast<size_t>(renderer.materialCount());
        // The buffer is sized to the renderer, not to the tag: with 1 slot and 2 tag materials
        // only the first material is used. It is reallocated only when the slot count changes.
        if (m_MatsBuffer.size() != slots) m_MatsBuffer = std::vector<engine::MaterialRef>(slots);
        // Slots beyond the tag's materials keep what the buffer holds there (left by an earlier
        // renderer or application, or empty in a fresh buffer).
        for (size_t j = 0; j < m_MatsBuffer.size() && j < mats.size(); ++j) m_MatsBuffer[j] = mats[j];
        renderer.SetSharedMaterials(m_MatsBuffer);
        return;
    }
    // This renderer's own copy, so other users of the material keep their colour.
    renderer.material()->SetColor(r.m_MainColor);
}

void ThemeTagger::SetMeshes() {
    // ApplyThemeTag has already ruled out null; the test here and in the other setters covers a
    // call made before any record was applied.
    if (!m_CurrentThemeTag) return;
    for (const auto& mesh : m_Meshes)
        if (mesh) SetMeshRenderer(*mesh);
    for (const auto& skinned : m_SkinnedMeshes)
        if (skinned) SetMeshRenderer(*skinned);
}

// ---------------------------------------------------------------- sprites, lines, trails

void ThemeTagger::SetSprites() {
    if (!m_CurrentThemeTag) return;
    const ThemeTag& r = *m_CurrentThemeTag;
    for (const auto& sprite : m_Sprites) {
        if (!sprite) continue;
        // The colour is set in both modes; Advanced only adds a material, and only if the tag has
        // one.
        sprite->color = r.m_MainColor;
        if (r.m_Sprites.m_Application == TagApplications::Advanced && r.m_Sprites.m_Mat)
            sprite->SetMaterial(r.m_Sprites.m_Mat);
    }
}

// Serves both lines and trails. The caller must have checked m_CurrentThemeTag, which is
// dereferenced straight away. In Advanced mode the tag's keys, loaded once before the loop, go to
// each stroke; in Basic mode the buffer is refilled from each stroke's own keys and then
// recoloured, so no stroke receives the keys of the one before.
template <class Stroke>
void ThemeTagger::SetStrokes(const std::vector<engine::Ref<Stroke>>& strokes,
                             const LineRendererOptions& options) {
    const engine::Color c = m_CurrentThemeTag->m_MainColor;
    // Keys only: the buffer keeps its own blend mode.
    m_GradientBuffer.SetKeys(options.m_Gradient.colorKeys(), options.m_Gradient.alphaKeys());
    for (const auto& stroke : strokes) {
        if (!stroke) continue;
        if (options.m_Application == TagApplications::Basic) {
            const engine::Gradient& own = stroke->colorGradient();
            m_GradientBuffer.SetKeys(own.colorKeys(), own.alphaKeys());
            ThemeUtils::SetGradientToColor(m_GradientBuffer, c);
        } else if (options.m_Mat) {
            stroke->SetMaterial(options.m_Mat);
        }
        // Reached in both modes: an Advanced tag without a material still passes on its gradient.
        stroke->SetColorGradient(m_GradientBuffer);
    }
}

void ThemeTagger::SetLines() {
    if (!m_CurrentThemeTag) return;
    SetStrokes(m_Lines, m_CurrentThemeTag->m_LineRenderers);
}

void ThemeTagger::SetTrails() {
    if (!m_CurrentThemeTag) return;
    SetStrokes(m_Trails, m_CurrentThemeTag->m_TrailRenderers);
}

// ---------------------------------------------------------------- particles

void ThemeTagger::SetParticles() {
    if (!m_CurrentThemeTag) return;
    const ThemeTag& r = *m_CurrentThemeTag;
    const ParticleSystemOptions& o = r.m_Particles;
    for (const auto& system : m_Particles) {
        if (!system) continue;
        // These point into the system being painted, so writing through them changes it directly.
        // They are set again for each system and still point at the last one after the loop.
        m_PartMainBuffer = &system->main;
        m_PartSpeedBuffer = &system->colorBySpeed;
        m_PartOverLifetimeBuffer = &system->colorOverLifetime;
        m_PartRenderer = system->GetComponent<engine::ParticleSystemRenderer>();
        if (o.m_Application == TagApplications::Advanced) {
            m_PartMainBuffer->startColor = ThemeUtils::SetupMinMaxGradient(m_PartMainBuffer->startColor,
                                                                           o.m_StartColorA, o.m_StartColorB);
            // Both switches have to be on, the system's own module and the tag's flag. A disabled
            // module is neither recoloured nor switched on. The lifetime colours below follow the
            // same rule.
            if (m_PartSpeedBuffer->enabled && o.m_AffectColorOverSpeed)
                m_PartSpeedBuffer->color = ThemeUtils::SetupMinMaxGradient(
                    m_PartSpeedBuffer->color, o.m_ColorOverSpeedA, o.m_ColorOverSpeedB);
            if (m_PartOverLifetimeBuffer->enabled && o.m_AffectColorOverLifetime)
                m_PartOverLifetimeBuffer->color = ThemeUtils::SetupMinMaxGradient(
                    m_PartOverLifetimeBuffer->color, o.m_ColorOverLifetimeA, o.m_ColorOverLifetimeB);
            // A system without a particle renderer has no materials to take.
            if (o.m_Mat && m_PartRenderer) m_PartRenderer->SetMaterial(o.m_Mat);
            if (o.m_TrailsMat && m_PartRenderer) m_PartRenderer->trailMaterial = o.m_TrailsMat;
        } else {
            // Replaces the whole start colour, whatever it held before; the speed and lifetime
            // colours are not touched in this mode.
            m_PartMainBuffer->startColor = engine::ParticleColor(r.m_MainColor);
        }
    }
}

// ---------------------------------------------------------------- interface and lights

void ThemeTagger::SetImages() {
    // A tag has no options for images, plain texts or lights, so these take the main colour
    // whatever modes the tag sets.
    if (!m_CurrentThemeTag) return;
    for (const auto& image : m_Images)
        if (image) image->color = m_CurrentThemeTag->m_MainColor;
}

void ThemeTagger::SetTexts() {
    if (!m_CurrentThemeTag) return;
    for (const auto& text : m_Texts)
        if (text) text->color = m_CurrentThemeTag->m_MainColor;
}

void ThemeTagger::SetRichLabels() {
    if (!m_CurrentThemeTag) return;
    const ThemeTag& r = *m_CurrentThemeTag;
    for (const auto& label : m_RichLabels) {
        if (!label) continue;
        label->color = r.m_MainColor;
        // Without a font material in the tag, the label keeps the one it has.
        if (r.m_RichLabels.m_Application == TagApplications::Advanced && r.m_RichLabels.m_Mat)
            label->fontMaterial = r.m_RichLabels.m_Mat;
    }
}

void ThemeTagger::SetLights() {
    if (!m_CurrentThemeTag) return;
    for (const auto& light : m_Lights)
        if (light) light->color = m_CurrentThemeTag->m_MainColor;
}

// The operation name is a plain string, so renaming the method does not change it.
MUNCH_REGISTER(ThemeTagger, ops.Add("ChangeTag", &ThemeTagger::ChangeTag));

}  // namespace Quorrin::LevelDesign
