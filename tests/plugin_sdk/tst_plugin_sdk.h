/*
 * Declares the two QtTest classes that the test main runs one after the other. A slot whose name
 * ends in _data supplies the rows for the slot without that ending.
 */
#pragma once

#include <QObject>

class TestCodec : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void exactBytes_data();
  void exactBytes();
  void roundTrip_data();
  void roundTrip();
  void nanSurvives();
  void callsAndReplies();
  void malformed_data();
  void malformed();
  void truncationsAndDamage();
};

class TestPluginHelpers : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void responderAnswersOnce();
  void channelHandlerReplies_data();
  void channelHandlerReplies();
  void invokeDecodesTheReply_data();
  void invokeDecodesTheReply();
  void windowDelegateAndKeepAlive();
};
