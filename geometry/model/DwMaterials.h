#pragma once

#include "geometry/model/DwMain.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

constexpr int MaxMaterials = 100;
constexpr int MaxFeatures = 100;
constexpr int MaxCategoryPairs = 300;
constexpr int MaxNumberListItems = 200;

struct MaterialRecType {
    QString UserName;
    QString SolverName;
    QString Category;
    QString Params;
    TColor Colour = 0;
};

struct BlockFeaturesRecType {
    QString Caption;
    QString Name;
    QString Category;
    QString Params;
    std::uint16_t Number = 0;
};

// One token of ParseNumberList: its text and its value.
struct NumberListItem {
    QString Text;
    double Value = 0;
};

// DwgMaterials: the project's materials (100), block features (100) and pairs of
// material categories that need coinciding grids (300), with the colour memory
// by material name that lives in the settings file ("MatColors"). Tables are
// 1-based; adding beyond a capacity is refused (the call returns false).
class DwgMaterials : public DwgMain {
  public:
    // The hub gives the features; the settings file the colour memory (null: the
    // editor's SettingsFile()).
    DwgMaterials(GeomEditorServices *editor, ProjectHubServices *hub,
                 const platform::IniFile *settings);

    std::vector<MaterialRecType> Materials;  // [0] unused
    std::uint16_t MaterialCount = 0;
    std::vector<BlockFeaturesRecType> Features;  // [0] unused
    std::uint16_t FeatureCount = 0;
    std::vector<QString> CategoryPairs;  // [0] unused
    std::uint16_t CategoryPairCount = 0;
    // (NameCrcKey of a SolverName, colour).
    std::vector<std::pair<std::int32_t, TColor>> ColorMemory;

    // ---- Materials ----
    bool AddMaterial(const QString &solverName, const QString &userName, const QString &category,
                     const QString &params);
    void AddMaterialsFromList(const QString &list);
    void RetainMaterials(const QString &list);
    void RenameMaterialInList(const QString &oldName, const QString &newName);
    int FindMaterialBySolverName(const QString &name) const;
    int FindMaterialByUserName(const QString &name) const;
    QString GetSolverName(const QString &userName) const;
    QString GetMaterialCategory(const QString &solverName) const;
    TColor GetMaterialColorBySolver(const QString &solverName) const;
    TColor GetMaterialColor(const QString &userName) const;
    static TColor DefaultMaterialColorOf(int index);
    void StoreMaterialColors();
    void ApplyStoredColors();
    void LoadColorMemory(const platform::IniFile &settings);

    // ---- Features ----
    void ReloadFeatures();
    bool AddFeature(const QString &name, const QString &caption, const QString &category,
                    const QString &params);
    int FindFeatureByName(const QString &name) const;
    int FindFeatureByCaption(const QString &caption) const;
    QString GetFeatureName(const QString &caption) const;
    int GetFeatureNumberByName(const QString &name) const;
    int GetFeatureNumber(const QString &caption) const;

    // ---- Coincide categories ----
    bool AddCoinsideCategories(const QString &pair);

    // ---- Chain ----
    void ClearMaterials();
    void Clear(int level);
    void IsEmpty(bool &empty) const { DwgMain::IsEmpty(empty); }
    void Exchange();

    // ---- Information about selected blocks ----
    void ResetBlockInfo();
    void AddBlockInfo(const QString &name, const QString &materialList, const QString &featureList);
    QString GetBlockInfoText() const;

    // ---- Parsers ----
    // Parameter n of a command of NAME=value items; parameters are read in order 1, 2, ...
    static void ReadCommandParam(const QString &command, int n, bool last, QString &error,
                                 float &value, const QString &name);
    // The first count of the named parameters, in order, into values; stops at the first error.
    static void ReadCommandParams(const QString &command, std::initializer_list<const char *> names, int count,
                                  float *values, QString &error);
    // X1=.. Y1=.. up to Xcount=.. Ycount=.., the whole command, as user positions.
    static void ReadCommandPoints(const QString &command, int count, std::vector<ModelPoint> &points,
                                  QString &error);
    static void ParseNumberList(const QString &text, int &count, std::vector<NumberListItem> &items,
                                bool &ok);

  protected:
    ProjectHubServices *hub;

  private:
    std::uint16_t infoCount = 0;
    QString infoNames;
    bool infoUnnamed = false;
    std::vector<int> infoMaterialCounts;
    std::vector<int> infoFeatureCounts;
};
