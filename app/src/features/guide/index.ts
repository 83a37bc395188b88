export { GUIDE_CONTENT, GUIDE_GROUPS, type GuideGroup, type GuideGroupId, type GuideSection } from './content';
export * from './model';
export { FullGuide, FullGuideView } from './FullGuide';
export { GuideHome, GuideHomeView, GuideRoute, GuideSectionView } from './GuideRoute';
export { GuideMarkdown } from './GuideMarkdown';
export { GuideRail } from './GuideRail';
