#pragma once
// A colour and depth target of a given size for pixel tests: a hidden window's own
// framebuffer may not exist, so drawing goes here and is read back from here.
#include <gtest/gtest.h>

#include "engine/render/GlApi.h"

namespace tctest {

class OffscreenTarget {
public:
    OffscreenTarget() = default;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    ~OffscreenTarget() { release(); }

    // Makes it and binds it; false when the driver refuses the combination.
    bool create(int width, int height) {
        release();
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(2, rb_);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        bind();
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }
    void release() {
        if (!fbo_) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(2, rb_);
        fbo_ = 0;
    }

private:
    GLuint fbo_ = 0, rb_[2] = {0, 0};
};

}  // namespace tctest
