// The walks of a shadow pass over a scene's animations and bodies.
#include "ZagShadowScene.h"

#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZagShadowVolume.h"
#include "ZgGL.h"

// Leaves a lit/unlit result in each volume that a later draw() reuses. The light pointer doubles
// as the mode switch: processBody updates volumes while it is set and draws them while it is null.
// lightColor keeps pointing into l afterwards, so l must outlive the draws.
void ZagShadowContext::update(const ZaLight& l)
{
    // OpenGL's defaults stand in for missing attributes.
    static const ZaLightDiffuseAttr white(1, 1, 1);
    const ZaLightPosAttr* given = static_cast<const ZaLightPosAttr*>(l.findAttribute(Za_LightAttr::Position));
    ZaLightPosAttr eye(0, 0, 1, 0);
    if (given) {
        eye.x = given->x;
        eye.y = given->y;
        eye.z = given->z;
        eye.w = given->w;
    }
    // A position that is not fixed goes through the scene's placement and the modelview matrix
    // current at the call, so the viewing matrix must already be loaded.
    if (!l.positionFixed && scene) {
        ZtCoordSystem gl;
        ZgGetMatrix(gl.data());
        ZtCoordSystem m;
        m.setProduct(scene->placement(), gl);
        const float in[4] = {eye.x, eye.y, eye.z, eye.w};
        float out[4];
        ZtTransformHomogen(out, in, m);
        eye.x = out[0];
        eye.y = out[1];
        eye.z = out[2];
        eye.w = out[3];
    }
    light = &eye;
    showVolumes = l.receivesShadows;
    const Za_LightAttr* diffuse = l.findAttribute(Za_LightAttr::Diffuse);
    lightColor = diffuse ? static_cast<const Za_LightRGBAttr*>(diffuse) : &white;
    if (scene && scene->rootAnimation())
        processAnimation(scene->rootAnimation(), scene->placement());
    // eye is a local, so the pointer must not survive the call.
    light = nullptr;
}

void ZagShadowContext::draw()
{
    light = nullptr;
    if (scene && scene->rootAnimation())
        processAnimation(scene->rootAnimation(), scene->placement());
}

void ZagShadowContext::processAnimation(ZagAnim* anim, const ZtCoordSystem& placement)
{
    // Set per animation; this animation's bodies are finished before a child's walk overwrites it.
    skipLitFaces = anim->style.backFaceCulling;
    ZgPushMatrix();
    ZtCoordSystem attachment;
    anim->attachmentCoordSystem(attachment);
    ZgMultMatrix(attachment.data());
    ZgMultMatrix(placement.data());
    // hidden suppresses this animation's own bodies only; its children are still walked.
    if (anim->model() && !anim->hidden)
        if (ZagBody* root = anim->model()->body(0))
            processBody(anim, root);
    for (size_t i = 0; i < anim->children.size(); ++i)
        processAnimation(anim->children[i], anim->children[i]->placement);
    ZgPopMatrix();
}

void ZagShadowContext::processBody(ZagAnim* anim, ZagBody* body)
{
    ZgPushMatrix();
    ZgMultMatrix(body->localTransformRef().data());
    ZtCoordSystem pose;
    if (anim->currentFrame() > 0 && anim->bodyFrameCoordSystem(pose, body, anim->frame(false)))
        ZgMultMatrix(pose.data());
    const float s = body->scale();
    ZgScale(s, s, s);
    if (body->shadowVolume && anim->bodyCastsShadow(body->id())) {
        if (light)
            body->shadowVolume->update(*this);
        else
            body->shadowVolume->draw(*this);
    }
    // Children are walked before the matrix is popped, so they inherit this body's transform, pose
    // and scale, even when the body itself casts no shadow.
    for (int i = 0; i < body->children.count(); ++i)
        if (body->children[i])
            processBody(anim, body->children[i]);
    ZgPopMatrix();
}
