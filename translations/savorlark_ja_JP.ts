<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name></name>
    <message id="English"><source>English</source><translation>English</translation></message>
    <message id="简体中文"><source>简体中文</source><translation>简体中文</translation></message>
    <message id="日本语"><source>日本语</source><translation>日本語</translation></message>
    <message id="繁体中文"><source>繁体中文</source><translation>繁體中文</translation></message>
    <message id="厨语手帖"><source>厨语手帖</source><translation>ほしあじて</translation></message>
    <message id="欢迎使用厨语手帖~"><source>欢迎使用厨语手帖~</source><translation>ほしあじてへようこそ~</translation></message>
    <message id="菜谱来自：%s"><source>菜谱来自：%s</source><translation>レシピはこちらから：%s</translation></message>
    <message id="%s人份"><source>%s人份</source><translation>%s人分</translation></message>
</context>
</TS>
